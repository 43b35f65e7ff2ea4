// The end-user licence agreement shown by the licence panel, with the maker and the product filled in from
// the build's project info and product config.
#include "LicenceText.h"

#include "ProductConfig.h"
#include "ProjectInfo.h"
#include "ScreenTexts.h"

namespace
{
// The raw string ends only at the VL_EULA delimiter, so quotes, parentheses and line breaks stand
// in it as typed; a break added inside a paragraph becomes a break in the agreement. Names in
// braces are placeholders that licenceText() fills in, and a new one needs its own replace() there
// or it stays in the text as written. Section 7 refers to other sections by number, so renumbering
// must update it too. Keep the text to plain ASCII, as with "(c)", because juce::String expects
// that of a char pointer. The closing lines put no full stop after {company}; any punctuation
// there comes from the name itself.
const char* const licenceTemplate = R"VL_EULA({PRODUCT} END-USER LICENCE AGREEMENT

Please read this agreement carefully before you install or use {product}. By installing, copying or otherwise using the software you accept these terms. If you do not accept them, do not install the software and remove any copies you have made.

1. GRANT OF LICENCE

{company} ("{maker}") grants you a personal, non-exclusive and non-transferable licence to install and use {product}, including its plug-in files, presets and documentation (together the "Software"), on computers that you own or control. The Software is licensed to you, not sold. You may install it on up to three computers at the same time, provided that only you use them, and you may keep one backup copy of the installer.
You may use the Software to create, process and mix audio for any purpose, including commercial recordings, broadcasts and live performances. Audio you produce with the Software belongs to you and carries no obligation towards {maker}.

2. RESTRICTIONS

You may not rent, lease, lend, sell, sublicense or otherwise distribute the Software or your licence key. You may not remove or alter any copyright notice, trademark or other proprietary marking contained in the Software. You may not circumvent any licence check or copy protection.

Except where the law expressly allows it despite this limitation, you may not decompile, disassemble or reverse engineer the Software, or create derivative works based on it. You may not use the Software to build a competing product or to extract its presets for resale, and you may not use it in any way that breaks applicable law.

3. OWNERSHIP

The Software, its code, sound design, graphics and documentation are the property of {maker} and its licensors and are protected by copyright and other intellectual property laws. All rights not expressly granted in this agreement are reserved by {maker}. Third-party components supplied with the Software, such as fonts, are licensed under their own terms, which accompany them.

4. UPDATES

{maker} may provide updates, fixes or new versions of the Software from time to time. Updates are covered by this agreement unless they come with their own terms, in which case those terms apply. {maker} is under no obligation to provide updates or support for any particular version, host application or operating system. The installer may look for a newer version when it starts; it sends no personal information when doing so, and installing an update is always your choice.

5. NO WARRANTY

The Software is provided "as is" and "as available", without warranty of any kind. To the fullest extent permitted by law, {maker} disclaims all warranties, express or implied, including warranties of merchantability, fitness for a particular purpose, accuracy and non-infringement. {maker} does not warrant that the Software will be free of errors, that it will work with every host or audio interface, or that it will run without interruption. You remain responsible for keeping backups of your projects.

6. LIMITATION OF LIABILITY

To the fullest extent permitted by law, {maker} shall not be liable for any indirect, incidental, special or consequential damages, including lost recordings, lost data, lost profits or interrupted sessions, arising from the use of or the inability to use the Software, even if {maker} has been advised of the possibility of such damages. In any case {maker}'s total liability under this agreement is limited to the amount you paid for your licence. Where the law of your country does not permit one of these exclusions, it applies only as far as that law allows.

7. TERMINATION

This licence remains in force until it is terminated. It ends automatically, without notice, if you fail to comply with any of its terms. On termination you must stop using the Software and delete all copies in your possession. {maker} may also end this licence if your purchase is refunded. Sections 3, 5, 6 and 8 survive termination.

8. GOVERNING LAW

This agreement is governed by the laws of the State of Delaware, United States, without regard to its conflict of law rules. The United Nations Convention on Contracts for the International Sale of Goods does not apply. If any provision is held unenforceable, the remaining provisions stay in full effect.
Nothing in this agreement limits the rights you have as a consumer under the mandatory law of the country in which you live.

9. CONTACT

Questions about this agreement or the Software can be sent to {company} at {mail}. Please include your order number and the version of {product} you are using.

Copyright (c) 2026 {company} All rights reserved. {product} and {maker} are trademarks of {company})VL_EULA";
} // namespace

// Builds the whole agreement afresh at each call and returns it by value; the template itself is
// never changed. The result depends only on the template and the five values put in, so new
// wording belongs in the template and a new variable part needs a change in both places.
juce::String licenceText()
{
    // Kept as a juce::String because the name goes in twice, once through toUpperCase() for the
    // title and once as it is.
    const juce::String product (ProductConfig::productName);

    // Each replace() returns a new string with every occurrence exchanged, and matches case by
    // default. That keeps {PRODUCT} and {product} apart: a product called Echo Box gives "ECHO BOX
    // END-USER LICENCE AGREEMENT" in the title and "Echo Box" in the sentences. The steps run in
    // order over the text so far, inserted values included, so a product name containing {maker}
    // would itself be expanded, while a mail address is put in last and stays untouched. An empty
    // value simply removes its placeholder and leaves the words around it.
    return juce::String (licenceTemplate)
        .replace ("{PRODUCT}", product.toUpperCase())
        .replace ("{product}", product)
        .replace ("{company}", ProjectInfo::companyName)
        .replace ("{maker}", ScreenTexts::makerName())
        .replace ("{mail}", ProductConfig::supportMailAddress);
}

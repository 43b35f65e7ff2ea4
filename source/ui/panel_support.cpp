// The support overlay.
#include "panel_support.h"
#include "BinaryData.h"
#include "PanelFrame.h"
#include "DesktopOpen.h"
#include "ProductConfig.h"
#include "ProjectInfo.h"
#include "Painting.h"
#include "ScreenLayout.h"
#include "ScreenTexts.h"

namespace
{
juce::String discordText()
{
    return "The " + ScreenTexts::makerName()
           + " Discord is a vibrant community of musicians and producers, and this is the fastest way to get "
             "answers to simple questions. Just join and drop in the appropriate channel. ";
}

const char* const mailText = "If you have more complicated questions, or matters that need to remain private, "
                             "concerning account information, etc., feel free to email us.";

// The heading's box is 10 units high and the text is centred in it vertically: with top 7 the
// middle lies at 12, so a heading of height 5 spans about 9.5 to 14.5.
void drawHeading (juce::Graphics& g,
                  float u,
                  const juce::String& text,
                  float top,
                  float fontHeight,
                  juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (fontHeight * u);
    g.drawText (text, PanelFrame::unitRect (u, 10.0f, top, 80.0f, 10.0f), juce::Justification::centredLeft, true);
}

// A pill, its icon inside and the explanation to its right.
void drawContactButton (juce::Graphics& g,
                        float u,
                        const juce::Button& button,
                        const juce::Drawable* icon,
                        const juce::String& explanation)
{
    // Taken from the button, so resized decides the place of the pill, its icon and its text.
    const auto pill = button.getBounds().toFloat();

    fillPill (g, pill, 1.0f * u, pillColour (button));

    // Without an icon the pill and the text still appear. The inset is 2 units on each side, so
    // the icon grows with the layout unit.
    if (icon != nullptr)
        icon->drawWithin (g, pill.reduced (2.0f * u), juce::RectanglePlacement::centred, 1.0f);

    // The text starts level with the pill's top and 12 units right of its left edge: a pill at 10
    // units puts it from 22 to 92. Its height is a fixed 30 units, whatever the pill's own.
    const auto textArea = pill.translated (12.0f * u, 0.0f).withWidth (70.0f * u).withHeight (30.0f * u);

    g.setColour (colorLight2);
    g.setFont (3.0f * u);
    g.drawFittedText (explanation, toWholePixels (textArea), juce::Justification::topLeft, 20);
}
} // namespace

// productName and productVersion are still empty after construction. The owner must set them
// before MAIL is pressed, or the message names no product.
panel_support::panel_support()
{
    discordIcon = juce::Drawable::createFromImageData (BinaryData::icon_discord_svg, BinaryData::icon_discord_svgSize);

    // The icon is null when the image data cannot be read as a drawable. Only parts in exactly
    // opaque black are recoloured; other colours stay as drawn.
    if (discordIcon != nullptr)
        discordIcon->replaceColour (juce::Colour (0xff000000), colorDark2);

    mailIcon = juce::Drawable::createFromImageData (BinaryData::icon_mail_svg, BinaryData::icon_mail_svgSize);

    if (mailIcon != nullptr)
        mailIcon->replaceColour (juce::Colour (0xff000000), colorDark2);

    closeButton = PanelFrame::createCloseButton (*this, *this);
    // buttonClicked tells the buttons apart by name, so these strings must match the ones compared
    // there.
    discordButton = createTransparentButton (*this, *this, "DISCORD");
    mailButton = createTransparentButton (*this, *this, "MAIL");
}

panel_support::~panel_support() = default;

void panel_support::paint (juce::Graphics& g)
{
    const auto u = layoutUnit;

    // The frame without its title line: the sections carry their own headings.
    PanelFrame::paintBackground (g, *this);
    PanelFrame::paintCloseMark (g, u, *closeButton);

    drawHeading (g, u, "DISCORD", 7.0f, 5.0f, colorLight1);
    drawContactButton (g, u, *discordButton, discordIcon.get(), discordText());

    drawHeading (g, u, "E-MAIL", 27.0f, 5.0f, colorLight1);
    drawContactButton (g, u, *mailButton, mailIcon.get(), mailText);

    drawHeading (g, u, "ABOUT " + juce::String (ProjectInfo::displayName).toUpperCase(), 57.0f, 3.0f, colorLight2);

    const auto about = "The " + juce::String (ProjectInfo::displayName) + " " + ScreenTexts::installerVersion()
                       + " cross-platform installater. \n"
                       + "Feel free to drop us a line if you have any suggestions or questions concerning its use.";
    g.setColour (colorLight2);
    g.setFont (3.0f * u);
    g.drawFittedText (about, PanelFrame::unitRect (u, 10.0f, 65.0f, 80.0f, 30.0f), juce::Justification::topLeft, 20);

    g.setColour (colorLight2);
    g.setFont (3.0f * u);
    // The y given here is the text's baseline, not its top. The casts drop fractions: at 9.3
    // pixels a unit, 88 units are 818.4, drawn at 818.
    g.drawSingleLineText (ProductConfig::copyrightNotice, static_cast<int> (10.0f * u), static_cast<int> (88.0f * u));
}

void panel_support::resized()
{
    const auto u = layoutUnit;

    closeButton->setBounds (PanelFrame::closeButtonBounds (u));
    discordButton->setBounds (PanelLayout::discord.toPixels (u));
    mailButton->setBounds (PanelLayout::mail.toPixels (u));
}

void panel_support::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();

    if (name == "X")
    {
        PanelFrame::close (*this);
    }
    else if (name == "DISCORD")
    {
        DesktopOpen::open (ProductConfig::chatInviteUrl);
    }
    else if (name == "MAIL")
    {
        // The system's details are read at the click, not when the panel is built.
        const auto link = composeSupportMailLink (productName,
                                                  productVersion,
                                                  juce::SystemStats::getOperatingSystemName(),
                                                  juce::SystemStats::getDeviceDescription(),
                                                  juce::SystemStats::getCpuModel());

        // Handed over as composed: parsing would decode the parameters and escape them again, turning the
        // brackets that the escaping keeps (as in a processor's "(R)") into %28 and %29.
        DesktopOpen::open (link);
    }
}

juce::String panel_support::composeSupportMailLink (const juce::String& productName,
                                                    const juce::String& productVersion,
                                                    const juce::String& osName,
                                                    const juce::String& deviceDescription,
                                                    const juce::String& cpuModel)
{
    juce::String body;
    body << "Product: " << productName << " " << productVersion << "\n"
         << "Operating System: " << osName << "\n"
         << "Device: " << deviceDescription << "\n"
         << "CPU: " << cpuModel << "\n"
         << "\n"
         << "Your problem, and the steps to recreate it, if possible:\n";

    const auto subject = productName + " help";

    // Subject and body are escaped separately, so nothing inside them can end a parameter: in
    // "Synth & Co" the spaces become %20 and the ampersand %26, and a line break in the body
    // becomes %0A. The "?", "&" and "=" between the parts stay bare, since they do the separating.
    return juce::String ("mailto:") + ProductConfig::supportMailAddress + "?subject="
           + juce::URL::addEscapeChars (subject, true, true) + "&body=" + juce::URL::addEscapeChars (body, true, true);
}

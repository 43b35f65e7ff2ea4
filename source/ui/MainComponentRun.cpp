// The main screen's runs: started on a thread of their own, followed by a timer while they work, and ended
// on the message thread, where the session takes their results.
#include "MainComponent.h"

#include "ScreenTexts.h"

#include <cstdio>
#include <utility>

// What clean-up put right or left behind goes to stderr too, where a terminal or a log keeps it.
void MainComponent::tellCleanupFrom (size_t first) const
{
    for (const auto& line : session.cleanupLines (first))
        std::fprintf (stderr, "vl_installer: %s\n", line.toRawUTF8());
}

void MainComponent::runInstall()
{
    activeRun = std::make_unique<BackgroundRun> (session.runJobs(), uninstallWhenReleased);
    uninstallWhenReleased = false;
    shownProgress = activeRun->progress();

    for (auto& button : formatButtons)
        button->setVisible (false);

    selectAllButton->setVisible (false);
    setButtonsTakeClicks (false);
    helpLabel->setText (ScreenTexts::runningHelp (false), juce::dontSendNotification);
    startTimer (100);
    repaint();
}

void MainComponent::timerCallback()
{
    if (activeRun == nullptr)
    {
        stopTimer();
        return;
    }

    if (activeRun->hasEnded())
    {
        endRun();
        return;
    }

    if (const auto now = activeRun->progress(); now != shownProgress)
    {
        shownProgress = now;
        repaint();
    }
}

void MainComponent::endRun()
{
    stopTimer();
    const auto uninstalled = activeRun->isUninstall();
    const auto told = session.cleanupNotes.size();
    session.finishRun (uninstalled, activeRun->results(), activeRun->cleanupNotes());
    tellCleanupFrom (told);
    activeRun.reset();

    setButtonsTakeClicks (true);
    refreshStatus();
    screenChangedAt = juce::Time::getMillisecondCounter();
    helpLabel->setText ({}, juce::dontSendNotification);
    repaint();

    if (whenRunEnds != nullptr)
        std::exchange (whenRunEnds, nullptr)();
}

void MainComponent::stopRunThen (std::function<void()> whenEnded)
{
    if (activeRun == nullptr)
    {
        whenEnded();
        return;
    }

    whenRunEnds = std::move (whenEnded);
    activeRun->askToStop();
    helpLabel->setText (ScreenTexts::runningHelp (true), juce::dontSendNotification);
    repaint();
}

void MainComponent::awaitRunEnd()
{
    if (activeRun != nullptr)
    {
        activeRun->results();
        endRun();
    }
}

void MainComponent::setButtonsTakeClicks (bool take)
{
    // While a run works a press lands on the screen itself, which drops it; so does its release after the run.
    for (auto* buttons : { &extraButtons, &formatButtons })
        for (auto& button : *buttons)
            button->setInterceptsMouseClicks (take, take);

    installButton->setInterceptsMouseClicks (take, take);
    selectAllButton->setInterceptsMouseClicks (take, take);

    // Nor does the press move the focus.
    setMouseClickGrabsKeyboardFocus (take);
}

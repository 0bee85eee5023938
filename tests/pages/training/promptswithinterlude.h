#pragma once

// Scripted prompts that run something while the first message box is open,
// as the event loop of a real box would.

#include "scriptedprompts.h"

#include <functional>
#include <utility>

class PromptsWithInterlude : public ScriptedPrompts
{
public:
    std::function<void()> interlude;
    void showMessage(QWidget *parent, MessageKind kind, const QString &title, const QString &text) override
    {
        ScriptedPrompts::showMessage(parent, kind, title, text);
        if (auto run = std::exchange(interlude, nullptr))
            run();
    }
};

#pragma once

// Answers as ScriptedPrompts does, after running meanwhile while the
// question is open: what a real box's event loop lets in, such as a close.

#include "scriptedprompts.h"

#include <functional>
#include <utility>

class SteppingPrompts : public ScriptedPrompts
{
public:
    std::function<void()> meanwhile;

    bool confirm(QWidget *parent, const QString &title, const QString &text) override
    {
        if (auto run = std::exchange(meanwhile, {}))
            run();
        return ScriptedPrompts::confirm(parent, title, text);
    }
};

#pragma once
// A front end nobody watches: it says nothing and answers every question
// with No. Benchmarks, tools and unattended runs start from it and override
// only what they must answer or measure.

#include "shell/frontend.h"

namespace kestrel {

class QuietFrontend : public Frontend {
public:
    void appendConsole(const QString&) override {}
    void clearConsole() override {}
    void showMessage(const QString&, MessageIcon, const QString&) override {}
    bool askYesNo(const QString&, const QString&) override { return false; }
};

}  // namespace kestrel

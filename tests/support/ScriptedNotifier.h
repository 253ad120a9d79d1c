// The test double of the notifier (app/seams/Notifier.h): installed while it
// lives, it records every box it is shown and answers from a script (the
// box's fallback when the script is empty).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/seams/Notifier.h"
#include "tests/support/ScopedSeam.h"

namespace vantrel::test {

class ScriptedNotifier : public Notifier {
public:
    ScriptedNotifier() = default;
    ScriptedNotifier(const ScriptedNotifier&) = delete;
    ScriptedNotifier& operator=(const ScriptedNotifier&) = delete;

    unsigned Show(const Notice& notice) override {
        if (fault) {
            // Runs once, as the box comes up.
            auto run = std::move(fault);
            fault = nullptr;
            run();
        }
        shown.push_back(notice);
        captions.push_back(notice.caption);
        texts.push_back(notice.text);
        if (answers.empty()) {
            return notice.fallback;
        }
        const unsigned answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void PumpEvents(NoticeOwner, int maxEvents) override { pumps.push_back(maxEvents); }
    // Forgets what was shown and what was to be answered.
    void Clear() {
        answers.clear();
        shown.clear();
        captions.clear();
        texts.clear();
        pumps.clear();
        fault = nullptr;
    }

    // The answers to give, in order.
    std::deque<unsigned> answers;
    // What was shown: whole, and its captions and texts alone.
    std::vector<Notice> shown;
    std::vector<std::string> captions;
    std::vector<std::string> texts;
    std::vector<int> pumps;
    // Run when the next box comes up (a fault injected at that moment).
    std::function<void()> fault;

private:
    ScopedSeam<Notifier*> seam_{SetNotifier, this};
};

}  // namespace vantrel::test

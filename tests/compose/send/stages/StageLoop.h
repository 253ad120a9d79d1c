// The user-interface thread of the encrypt-and-send step, for the tests and
// the bench: the runner's posts go into a queue, and Run delivers them to
// the pass in order, the way the step's message loop does, until the pass
// has ended. The error line's hold ends at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "compose/send/rules/SendEncryptPass.h"
#include "compose/send/rules/SendStatusItem.h"
#include "compose/send/stages/SendStageRunner.h"

namespace vantrel::test {

struct StageMessage {
    uint32_t message, type;
    Result code;
};

class StageLoop {
public:
    SendStagePost Poster() {
        return [this](uint32_t message, uint32_t type, Result code) {
            {
                std::lock_guard guard(m_lock);
                m_queue.push_back({message, type, code});
            }
            m_ready.notify_all();
        };
    }

    // Delivers until the pass ends; `seen` is called before each message is
    // handed on (a test may cancel there). False when nothing came for
    // `patience`.
    bool Run(CSendEncryptPass& pass, const std::function<bool()>& holding,
             const std::function<void(const StageMessage&)>& seen = nullptr,
             std::chrono::seconds patience = std::chrono::seconds(120)) {
        while (pass.Running()) {
            if (holding && holding()) {
                pass.OnErrorHoldEnded();
                continue;
            }
            StageMessage next{};
            {
                std::unique_lock lock(m_lock);
                if (!m_ready.wait_for(lock, patience, [this] { return !m_queue.empty(); }))
                    return false;
                next = m_queue.front();
                m_queue.pop_front();
            }
            delivered.push_back(next);
            if (seen)
                seen(next);
            pass.OnStageMessage(next.message, next.type, next.code);
        }
        return true;
    }

    // Delivers until `message` has been handed on (the pass goes on).
    bool DeliverUntil(CSendEncryptPass& pass, uint32_t message,
                      std::chrono::seconds patience = std::chrono::seconds(120)) {
        for (;;) {
            StageMessage next{};
            {
                std::unique_lock lock(m_lock);
                if (!m_ready.wait_for(lock, patience, [this] { return !m_queue.empty(); }))
                    return false;
                next = m_queue.front();
                m_queue.pop_front();
            }
            delivered.push_back(next);
            pass.OnStageMessage(next.message, next.type, next.code);
            if (next.message == message)
                return true;
        }
    }

    // Posted and not yet delivered.
    size_t Pending() {
        std::lock_guard guard(m_lock);
        return m_queue.size();
    }

    std::vector<StageMessage> delivered;

private:
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<StageMessage> m_queue;
};

// The completion step's list: the rows the pass writes.
class CompletionRows : public IListRows {
public:
    const char* GetListName() const override { return "SendCompletionStatusList"; }
    int GetColumnCount() const override { return 3; }
    int GetItemCount() const override { return static_cast<int>(rows.size()); }
    CListItem* GetItem(int row) const override {
        return row >= 0 && row < GetItemCount() ? rows[static_cast<size_t>(row)].get() : nullptr;
    }
    int InsertItem(std::unique_ptr<CListItem> item) override {
        rows.push_back(std::move(item));
        return GetItemCount() - 1;
    }
    const CSendStatusItem& Row(int i) const {
        return static_cast<const CSendStatusItem&>(*rows[static_cast<size_t>(i)]);
    }
    std::string Status(int i) const { return Row(i).GetColumnText(0, nullptr); }
    std::string Method(int i) const { return Row(i).GetColumnText(1, nullptr); }
    std::vector<std::unique_ptr<CListItem>> rows;
};

// What the step shows, kept for the checks.
class SeenView : public ISendPassView {
public:
    void ShowStage(int stage) override { stages.push_back(stage); }
    void ShowBatchLine(const std::string& text) override { batchLines.push_back(text); }
    void ShowRecipientLine(const std::string&) override {}
    void ShowError(const std::string& text) override {
        errors.push_back(text);
        holding = true;
    }
    void ShowMessage(const std::string& text, uint32_t caption) override {
        messages.push_back(text);
        captions.push_back(caption);
    }
    void SetBusy(bool) override {}
    void PassDone(uint32_t type, Result code) override { done.push_back({type, code}); }

    // For StageLoop::Run: the hold is over as soon as it is asked about.
    std::function<bool()> Holding() {
        return [this] {
            const bool was = holding;
            holding = false;
            return was;
        };
    }

    std::vector<int> stages;
    std::vector<std::string> batchLines, errors, messages;
    std::vector<uint32_t> captions;
    std::vector<std::pair<uint32_t, Result>> done;
    bool holding = false;
};

}  // namespace vantrel::test

// The notify-contacts wizard apart from its windows: which contacts may be
// invited, the invitation text, the identities that may send it, the refresh
// of every contact's signature state (one row per tick) and the sending of
// the notices (one contact per tick).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "addressbook/wizards/rules/LookupProgress.h"
#include "app/seams/Notifier.h"

namespace vantrel {

class CAddressEntry;
class IListRows;
class IMainAddressList;

// A contact without a signature that was never invited.
bool IsInvitationCandidate(const CAddressEntry& entry);

// The invitation text, ending with the address of the download site.
std::string InvitationText(std::string_view downloadSite);

// The user's identities whose key file holds an active status, in the key
// store's order.
std::vector<std::string> ActiveIdentities();

// The "%d of %d" texts of the two running steps.
std::string RefreshCounterText(int current, int total);
std::string SendingCounterText(int current, int total);
// The summary's " %d message(s) sent sucessfully".
std::string SentSummaryText(int sent);

class CNotifyUpdateRun {
public:
    enum class TickResult { kWorking, kNext };

    CNotifyUpdateRun(CLookupProgress& progress, IMainAddressList* main)
        : progress_(progress), main_(main) {}

    void SetOwner(NoticeOwner owner) { owner_ = owner; }
    // The step runs: every row of the main list, from the first.
    void Begin();
    void End() { progress_.Reset(0); }
    // Looks one row up (a contact: look-up, then its state and time saved;
    // a group counts and changes nothing). Stop in a failure box ends the
    // run. kNext on the tick after the last row.
    TickResult OnTick();

    int Current() const { return current_; }
    int Total() const { return total_; }
    int Progress() const { return progress_.Value(); }
    int LookedUp() const { return lookedUp_; }

private:
    CLookupProgress& progress_;
    IMainAddressList* main_;
    NoticeOwner owner_ = nullptr;
    int current_ = 1;
    int total_ = 0;
    int lookedUp_ = 0;
    bool finished_ = false;
};

class CNotifySendRun {
public:
    enum class TickResult { kWorking, kNext };

    // `selection`: the copies of the candidates, as step 2 lists them;
    // `status`: the summary's list. None is owned.
    CNotifySendRun(CLookupProgress& progress, IListRows* selection, IMainAddressList* main,
                   IListRows* status)
        : progress_(progress), selection_(selection), main_(main), status_(status) {}

    void SetOwner(NoticeOwner owner) { owner_ = owner; }
    // The step runs for these rows of the selection, from `sender`.
    void Begin(std::vector<int> rows, std::string sender);
    void End() { progress_.Reset(0); }
    // Sends one notice. A notice answered "the sender's signature is not
    // active" shows its box and ends the run. kNext on the tick after the
    // last one.
    TickResult OnTick();

    // The notice for row `row` of the selection: SendServiceNotice's result.
    // On 0 the main list's entry of the same id is marked notified and saved,
    // and a copy goes to the summary's list.
    int SendOne(int row);

    int Current() const { return current_; }
    int Count() const { return static_cast<int>(rows_.size()); }
    int Sent() const { return sent_; }
    int Progress() const { return progress_.Value(); }

private:
    CAddressEntry* MainEntryFor(const CAddressEntry& copy) const;

    CLookupProgress& progress_;
    IListRows* selection_;
    IMainAddressList* main_;
    IListRows* status_;
    NoticeOwner owner_ = nullptr;
    std::vector<int> rows_;
    std::string sender_;
    int current_ = 0;
    int sent_ = 0;
    bool finished_ = false;
};

}  // namespace vantrel

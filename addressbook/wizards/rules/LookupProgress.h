// The progress of a wizard's look-up or sending step, shared by its ticks:
// a value (0 when no such step runs) and a busy flag. A tick that arrives
// while a look-up or a notice exchange pumps messages finds the flag set and
// returns at once. User-interface thread only.
#pragma once

namespace vantrel {

class CLookupProgress {
public:
    int Value() const { return value_; }
    void Set(int value) { value_ = value; }
    bool IsBusy() const { return busy_; }
    // Sets the busy flag; false (nothing changed) when it was set already.
    bool Enter() {
        if (busy_)
            return false;
        busy_ = true;
        return true;
    }
    void Leave() { busy_ = false; }
    // A step becomes current or is left: the value, and nothing busy.
    void Reset(int value) {
        value_ = value;
        busy_ = false;
    }

private:
    int value_ = 0;
    bool busy_ = false;
};

// The add-contact wizard's look-up step.
CLookupProgress& AddContactLookupProgress();
// The import wizard's look-up step: separate from the add-contact wizard's.
CLookupProgress& ImportLookupProgress();
// The notify wizard's refresh step and its sending step.
CLookupProgress& NotifyUpdateProgress();
CLookupProgress& NotifySendProgress();

}  // namespace vantrel

// The test seam of the modal windows: code that opens a file dialog, a
// wizard or a question is tested without a person by queueing the answers
// beforehand.
//
//   ModalAnswers::SetNextFileName("/tmp/x/report");  // the next file dialog
//   ModalAnswers::SetNextAnswer(IDOK);                 // the next wizard
//
// A queued file name is typed into the next file dialog, which applies all
// its rules to it (default extension, replace question, its own check) and
// returns IDOK with the choice, or IDCANCEL when the rules keep it open. A
// queued answer is what the next wizard frame, font dialog or replace
// question returns, without being shown. Answers are taken in the order
// they were queued; with none queued the windows run as usual.
// User-interface thread only.
#pragma once

#include <QString>
#include <optional>

namespace vantrel {

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

class ModalAnswers {
public:
    static void SetNextFileName(const QString& path);
    static void SetNextAnswer(int answer);
    static std::optional<QString> TakeNextFileName();
    static std::optional<int> TakeNextAnswer();
    // Drops whatever is still queued; true when something was.
    static bool Clear();
};

}  // namespace vantrel

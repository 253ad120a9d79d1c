/*
 * Keeps two independent first-in, first-out queues for the whole process, one of file names and
 * one of integer answers; setters append at the back and takers remove from the front.
 */
#include "foundation/ui/modal/ModalAnswers.h"

#include <deque>

namespace vantrel {

namespace {

std::deque<QString>& FileNames() {
    static std::deque<QString> names;
    return names;
}

std::deque<int>& Answers() {
    static std::deque<int> answers;
    return answers;
}

template <class T>
std::optional<T> TakeFront(std::deque<T>& queue) {
    // Calling front() on an empty deque is undefined, so an empty queue gives nullopt.
    if (queue.empty()) {
        return std::nullopt;
    }
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

}  // namespace

void ModalAnswers::SetNextFileName(const QString& path) {
    FileNames().push_back(path);
}

void ModalAnswers::SetNextAnswer(int answer) {
    Answers().push_back(answer);
}

std::optional<QString> ModalAnswers::TakeNextFileName() {
    return TakeFront(FileNames());
}

std::optional<int> ModalAnswers::TakeNextAnswer() {
    return TakeFront(Answers());
}

bool ModalAnswers::Clear() {
    // Read before the clearing, which would make it false.
    const bool any = !FileNames().empty() || !Answers().empty();
    FileNames().clear();
    Answers().clear();
    return any;
}

}  // namespace vantrel

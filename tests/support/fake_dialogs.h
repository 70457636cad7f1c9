/*
 * Stands in for the program's dialogs so that tests run without a user. Calls that show something
 * append it to a public list, and calls that ask for a file take the next answer from the queue of
 * their kind. A test fills the queues before the action and reads the lists after it.
 */
#pragma once

#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "window/dialogs.h"

namespace tarvik::testing {

struct ShownBox {
    QString caption;
    QString text;
};

// Records every box; answers file dialogs from scripted queues (empty queue = cancelled).
class FakeDialogs : public Dialogs {
  public:
    void messageBox(const QString& caption, const QString& text) override {
        boxes.push_back({caption, text});
    }
    std::optional<QString> saveFileName(const QString& defaultName, const QString&) override {
        // Shared by the save and the open dialog, so it holds the name from whichever was asked
        // last.
        lastDefaultName = defaultName;
        return take(saveAnswers);
    }
    std::optional<QString> openFileName(const QString& defaultName, const QString&) override {
        lastDefaultName = defaultName;
        return take(openAnswers);
    }
    std::optional<LogoPictureFile> pictureFile() override { return take(pictureAnswers); }
    void previewReport(const ArticleReportTable& table) override { previews.push_back(table); }
    void errorReport(const QString& text) override { errors.push_back(text); }

    std::vector<ShownBox> boxes;
    std::vector<QString> errors;
    std::vector<ArticleReportTable> previews;
    // An entry without a value cancels one dialog in the middle of a script, with further answers
    // after it.
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<LogoPictureFile>> pictureAnswers;
    QString lastDefaultName;

  private:
    template <typename T>
    static std::optional<T> take(std::deque<std::optional<T>>& queue) {
        std::optional<T> answer;
        if (!queue.empty()) {
            // Swapping takes the answer out without copying it, before its entry is removed.
            answer.swap(queue.front());
            queue.pop_front();
        }
        return answer;
    }
};

}  // namespace tarvik::testing

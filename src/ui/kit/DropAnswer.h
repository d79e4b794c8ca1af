#pragma once

// What a text field answers a drag from elsewhere, at each move and at the drop: the source
// deletes what it dragged when the answer is a move, so the answer is a move only when all
// of the text comes in, a copy when the cap lets only a part in, and no when none of it does.

#include <QDropEvent>

namespace quorvane {

enum class InputTaken { nothing, part, all };

inline void answerDrag(QDropEvent& event, InputTaken taken)
{
    if (taken == InputTaken::all) {
        event.acceptProposedAction();
    } else if (taken == InputTaken::part && (event.possibleActions() & Qt::CopyAction)) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        // A source that only moves would delete what was not taken.
        event.setDropAction(Qt::IgnoreAction);
        event.ignore();
    }
}

}  // namespace quorvane

// The two ordinary boxes every window uses to talk to the user: an error box with a single
// OK button and a Yes/No question. The title is the asking window's caption; either text
// may be empty; French typography is applied to both. Both play their sound first and return
// the button identifier.
#pragma once

#include <QString>

class QWidget;

namespace fvd {

// Error icon, OK button; returns kIdOk.
int MsgErreur(QWidget* owner, const QString& title, const QString& instruction,
              const QString& content);

// Question icon, Yes and No; returns kIdYes (6) or kIdNo (7).
int MsgConfirmation(QWidget* owner, const QString& title, const QString& instruction,
                    const QString& content);

}  // namespace fvd

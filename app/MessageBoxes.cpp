/*
 * Each box plays its sound through Prompts() before showing. Both texts pass through
 * TypographieFrancaise, and the caller gets back whatever ShowMessage returns.
 */
#include "app/MessageBoxes.h"

#include "app/TypographieFrancaise.h"
#include "app/UserPrompts.h"

namespace fvd {

int MsgErreur(QWidget* owner, const QString& title, const QString& instruction,
              const QString& content) {
    Prompts().Play(Sound::Exclamation);
    // The fields go in this order: kind, owner, title, instruction, content.
    return Prompts().ShowMessage({MessageKind::Error, owner, title, TypographieFrancaise(instruction),
                                  TypographieFrancaise(content)});
}

int MsgConfirmation(QWidget* owner, const QString& title, const QString& instruction,
                    const QString& content) {
    Prompts().Play(Sound::Question);
    return Prompts().ShowMessage({MessageKind::Confirmation, owner, title, TypographieFrancaise(instruction),
                                  TypographieFrancaise(content)});
}

}  // namespace fvd

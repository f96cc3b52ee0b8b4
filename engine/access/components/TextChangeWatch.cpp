/*
 * A thread-local pointer names the newest watch. Construction pushes a watch and destruction
 * restores the one it replaced, so watches must end in reverse order. Notify reaches only the
 * newest listener.
 */
#include "engine/access/components/TextChangeWatch.h"

namespace fvd {

namespace {
thread_local TextChangeWatch* gWatch = nullptr;
}  // namespace

TextChangeWatch::TextChangeWatch(std::function<void(const TextChange&)> listener)
    : FListener(std::move(listener)), FPrevious(gWatch) {
    gWatch = this;
}

TextChangeWatch::~TextChangeWatch() { gWatch = FPrevious; }

bool TextChangeWatch::Active() { return gWatch != nullptr; }

void TextChangeWatch::Notify(const TextChange& change) {
    if (gWatch && gWatch->FListener) gWatch->FListener(change);
}

}  // namespace fvd

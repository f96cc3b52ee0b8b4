// The rollback journal of a dossier's write window ("<dossier>-journal"). When a window
// opens, the journal receives the dossier's head (header, state byte at rest included) and
// length; before a page of the dossier is first overwritten inside the window, its original
// image is appended, and the journal is synced before the overwrite. Once the dossier's
// resting state is durable the journal is deleted. A journal beside a dossier whose header
// is not at rest is hot: Recover puts the head, the pages and the length back, so the
// dossier is again exactly what it was when the window opened. The writer keeps its journal
// open exclusively, so another opener never mistakes a live journal for a hot one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/file/DatabaseFile.h"

namespace fvd {

class TFVDRollbackJournal {
public:
    static std::string PathFor(const std::string& dossier) { return dossier + "-journal"; }

    // A new journal for a window opening on `dossier`: its head (the bytes from headOffset to
    // firstPageOffset) and its length, made durable before the caller's first write.
    void Begin(TFVDDatabaseFile& dossier, int64_t headOffset, int64_t firstPageOffset, int32_t pageSize);
    bool Active() const { return FJournal.IsOpened(); }
    // Journals the original image of every page the range touches that this window has not
    // journaled yet; pages past the original length need none (the length is put back).
    void Protect(int64_t position, int64_t count);
    // Makes the images journaled so far durable; called before each write of the dossier.
    void SyncBeforeWrite();
    // The window is sealed: the journal is closed and deleted (a leftover is harmless: the
    // dossier at rest makes it stale).
    void End();
    // The writer goes away with its window unsealed: the journal is closed and stays, hot,
    // for the next opening.
    void Close();
    // Puts the dossier back as it was when the window opened (an undone statement), syncs
    // it and ends the journal.
    void RollBack();
    // At opening, before anything reads the dossier: rolls a hot journal back and deletes a
    // stale one. False when there is nothing to do or the journal cannot be used (held by
    // its live writer, unreadable): the dossier is then left as it is.
    static bool Recover(TFVDDatabaseFile& dossier, int64_t headOffset);

private:
    struct Header;
    static void Apply(TFVDDatabaseFile& journal, TFVDDatabaseFile& dossier, const Header& header);

    TFVDDatabaseFile FJournal;
    TFVDDatabaseFile* LDossier = nullptr;
    int64_t FFirstPageOffset = 0;
    int32_t FPageSize = 0;
    int64_t FOriginalSize = 0;
    uint32_t FSalt = 0;
    int64_t FEnd = 0;
    bool FUnsynced = false;
    std::vector<bool> FJournaled;  // by page number, up to the original length
    std::vector<uint8_t> FRecord;
};

}  // namespace fvd

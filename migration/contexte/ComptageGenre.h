// The rows of one kind the Money file holds and what became of each (ComptageGenre): carried
// into the dossier, rejected by the run, or left out by a rule named in plain French. The run
// notes these in its context; ComptagesLignes.h counts them at the end of the run.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fvd {

struct ComptageGenre {
    explicit ComptageGenre(std::string genre) : sGenre(std::move(genre)) {}

    std::string sGenre;
    int iSource = 0;
    int iRepris = 0;
    int iRejete = 0;
    std::vector<std::pair<std::string, int>> vEcartes;   // rule, rows it left out

    int Ecartes() const;
    // What one row of the kind is, in plain French ("Virements": a link between two sides).
    std::string CeQuiEstCompte() const;
    int NonExpliques() const { return iSource - iRepris - iRejete - Ecartes(); }
    // Counts one source row under a rule (a new rule is added in the order met).
    void Ecarte(const std::string& sRegle);
};

}  // namespace fvd

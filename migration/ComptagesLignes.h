// How many rows of each kind the Money file holds and what became of each: carried into the
// dossier (checked there), rejected by the run, or left out by a rule, each rule named in plain
// French. A row that fits none of these is counted as unexplained, so that source = migrated +
// rejected + left out holds exactly when the dossier has what the run meant to write.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fvd {

struct TfMigration;
class SourceDatabase;
struct MouvementsMoney;
struct EcrituresDossier;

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

// The fourteen kinds, in the order the run meets them.
std::vector<ComptageGenre> ComptagesLignes(const TfMigration& ctx, const SourceDatabase& src,
                                           const MouvementsMoney& money, const EcrituresDossier& dossier);

}  // namespace fvd

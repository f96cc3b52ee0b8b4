// A VueMigration for tests: records what the run shows, answers questions from a script and lets a
// test act when the run pumps (to press "Annuler" at a chosen moment). Pauses take no time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "migration/contexte/VueMigration.h"

namespace fvd::test {

class ScriptedView : public VueMigration {
public:
    std::vector<std::string> statuts;
    std::vector<TexteDialogue> erreurs;
    std::vector<TexteDialogue> questions;
    std::vector<std::string> erreursAppli;   // "source/routine/code: message"
    std::vector<std::vector<Classification>> classificationsProposees;
    std::vector<int> reponses;               // answers to questions, in order; Yes when exhausted
    int choixClassification = -1;
    int pompes = 0;
    int sablier = 0;                         // hourglass depth; 0 when balanced
    BarreProgression table, total;
    std::vector<int> positionsTotal;          // pbTotal as shown, one entry per Progress
    std::function<void(ScriptedView&)> aLaPompe;   // called on every Pump
    std::function<int(ScriptedView&, const std::vector<Classification>&)> aLaClassification;

    void AfficheStatut(const std::string& text) override { statuts.push_back(text); }
    void AfficheBarres(const BarreProgression& t, const BarreProgression& tot) override {
        table = t;
        total = tot;
        positionsTotal.push_back(tot.iPosition);
    }
    void TraiteEvenements() override {
        ++pompes;
        if (aLaPompe) aLaPompe(*this);
    }
    void Pause(int) override {}
    void AfficheSablier(bool busy) override { sablier += busy ? 1 : -1; }
    void ActiveAnnulation(bool) override {}
    int MsgConfirmation(const TexteDialogue& d) override {
        questions.push_back(d);
        if (reponses.empty()) return idYes;
        const int r = reponses.front();
        reponses.erase(reponses.begin());
        return r;
    }
    void MsgErreur(const TexteDialogue& d) override { erreurs.push_back(d); }
    void AfficheErreurAppli(const std::string& s, const std::string& r, int c, const std::string& m) override {
        erreursAppli.push_back(s + "/" + r + "/" + std::to_string(c) + ": " + m);
    }
    int ChoisitClassification(const std::vector<Classification>& list) override {
        classificationsProposees.push_back(list);
        return aLaClassification ? aLaClassification(*this, list) : choixClassification;
    }
    std::string DernierStatut() const { return statuts.empty() ? std::string() : statuts.back(); }
};

}  // namespace fvd::test

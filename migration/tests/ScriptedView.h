// A RunView for tests: records what the run shows, answers questions from a script and lets a
// test act when the run pumps (to press "Annuler" at a chosen moment). Pauses take no time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "migration/RunView.h"

namespace fvd::test {

class ScriptedView : public RunView {
public:
    std::vector<std::string> statuts;
    std::vector<DialogText> erreurs;
    std::vector<DialogText> questions;
    std::vector<std::string> erreursAppli;   // "source/routine/code: message"
    std::vector<std::vector<Classification>> classificationsProposees;
    std::vector<int> reponses;               // answers to questions, in order; Yes when exhausted
    int choixClassification = -1;
    int pompes = 0;
    int sablier = 0;                         // hourglass depth; 0 when balanced
    ProgressBar table, total;
    std::vector<int> positionsTotal;          // pbTotal as shown, one entry per Progress
    std::function<void(ScriptedView&)> aLaPompe;   // called on every Pump
    std::function<int(ScriptedView&, const std::vector<Classification>&)> aLaClassification;

    void Status(const std::string& text) override { statuts.push_back(text); }
    void Progress(const ProgressBar& t, const ProgressBar& tot) override {
        table = t;
        total = tot;
        positionsTotal.push_back(tot.iPosition);
    }
    void Pump() override {
        ++pompes;
        if (aLaPompe) aLaPompe(*this);
    }
    void Pause(int) override {}
    void BusyCursor(bool busy) override { sablier += busy ? 1 : -1; }
    void EnableCancel(bool) override {}
    int MsgConfirmation(const DialogText& d) override {
        questions.push_back(d);
        if (reponses.empty()) return idYes;
        const int r = reponses.front();
        reponses.erase(reponses.begin());
        return r;
    }
    void MsgErreur(const DialogText& d) override { erreurs.push_back(d); }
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

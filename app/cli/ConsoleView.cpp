/*
 * Shows the migration as text on the error stream. Statuses and bar updates end in Redessine,
 * which either rewrites one terminal line in place or hands over to LigneSimple for throttled
 * plain lines. StepRows frames each stage that reads rows, so the status can show the rows done
 * and their total. FLigneOuverte marks an unfinished progress line, and each dialog method calls
 * TermineLigne first so its text starts on a line of its own.
 */
#include "app/cli/ConsoleView.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "app/cli/InterruptFlag.h"
#include "data/SourceRows.h"
#include "platform/Error.h"
#include "platform/LocalTime.h"
#include "platform/Terminal.h"

namespace fvd {


ConsoleView::ConsoleView(TfMigration& ctx, const Mny2fvdOptions& options, std::ostream& err, bool interactive,
                         bool progress)
    : FCtx(ctx), FOptions(options), FErr(err), FInteractive(interactive), FProgress(progress) {}

void ConsoleView::AfficheStatut(const std::string& text) {
    FStatut = text;
    if (FLignes) FLignesStatut = true;
    Redessine();
}

// Called with the stage's rows when its loop starts and with null when it ends. At the end, for
// plain lines only, one last line is written unless the last plain line already showed that count.
// The per-stage state is then reset.
void ConsoleView::StepRows(const SourceRows* rows) {
    // A stage's loop ends: its last line says how far it went, once.
    if (!rows && FLignes && FLignesStatut && !FProgress && !FOptions.bQuiet) {
        const int64_t faites = FLignes->RowsRead();
        if (faites > 0 && faites != FLignesEcrites) EcritLigne(StatutAffiche(faites));
    }
    FLignes = rows;
    FLignesTotal = -1;
    FLignesStatut = false;
    FLignesEcrites = -1;
}

// Digits are grouped from the right, with a separator before index i whenever the count of digits
// left divides by 3. For 41116 that happens at i = 2, giving "41" then the separator then "116".
std::string Milliers(int64_t n) {
    std::string chiffres = std::to_string(n < 0 ? -n : n), texte;
    for (size_t i = 0; i < chiffres.size(); ++i) {
        if (i && (chiffres.size() - i) % 3 == 0) texte += "\u202f";
        texte += chiffres[i];
    }
    return n < 0 ? "-" + texte : texte;
}

// Replaces the number right after ": " with the rows done and, when known, their total. With
// FStatut "Récupération des opérations: 41116 opérations", faites 500 and 77257 rows, it gives
// "Récupération des opérations: 500 / 77 257 opérations". A status with no number after ": " is
// returned as it is.
std::string ConsoleView::StatutAffiche(int64_t faites) {
    if (!FLignes || !FLignesStatut) return FStatut;
    // "Récupération des opérations: 41116 opérations": the step, its count, then what it counts.
    const size_t deuxPoints = FStatut.find(": ");
    if (deuxPoints == std::string::npos) return FStatut;
    size_t fin = deuxPoints + 2;
    while (fin < FStatut.size() && std::isdigit(static_cast<unsigned char>(FStatut[fin]))) ++fin;
    if (fin == deuxPoints + 2) return FStatut;
    // CountRows is asked once per stage. A failure is cached as -2 so that it is not retried on
    // each redraw.
    if (FLignesTotal < 0) {
        try {
            FLignesTotal = FLignes->CountRows();
        } catch (const Error&) {
            FLignesTotal = -2;   // not counted: the lines go without a total
        }
    }
    std::string texte = FStatut.substr(0, deuxPoints + 2) + Milliers(faites);
    if (FLignesTotal >= 0) texte += " / " + Milliers(FLignesTotal);
    return texte + FStatut.substr(fin);
}

void ConsoleView::AfficheBarres(const BarreProgression&, const BarreProgression& pbTotal) {
    FTotal = pbTotal;
    Redessine();
}

void ConsoleView::Redessine() {
    if (!FProgress) {
        LigneSimple();
        return;
    }
    // iMaximum is floored at 1 so that an unset bar cannot divide by zero. The percent is clamped
    // and padded to three characters so the line keeps its width: "[  7 %]", "[ 42 %]".
    const int max = std::max(FTotal.iMaximum, 1);
    const int percent = std::clamp(FTotal.iPosition * 100 / max, 0, 100);
    const std::string statut = FLignes ? StatutAffiche(std::max<int64_t>(FLignes->RowsRead() - 1, 0)) : FStatut;
    // The carriage return and the erase-line sequence rewrite the same terminal line, which stays
    // open until TermineLigne ends it.
    FErr << "\r\033[K[" << (percent < 10 ? "  " : percent < 100 ? " " : "") << percent << " %] " << statut
         << std::flush;
    FLigneOuverte = true;
}

void ConsoleView::LigneSimple() {
    if (FOptions.bQuiet || FStatut.empty()) return;
    // The step is the status up to its count ("Récupération des opérations: 41116 opérations").
    const std::string etape = FStatut.substr(0, FStatut.find(':'));
    // Rows done: those of the stage's loop before the current one, else the status's own count.
    int64_t faites = -1;
    if (FLignes) {
        faites = FLignes->RowsRead() - 1;
    } else if (const size_t deuxPoints = FStatut.find(": "); deuxPoints != std::string::npos &&
                                                                 deuxPoints + 2 < FStatut.size() &&
                                                                 std::isdigit(static_cast<unsigned char>(FStatut[deuxPoints + 2]))) {
        faites = std::atoll(FStatut.c_str() + deuxPoints + 2);
    }
    if (faites == 0) return;   // nothing to say yet
    const long long seconde =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // Within one step, at most one line is written per steady-clock second, and the same text is
    // never written twice in a row. A new step is written at once.
    if (etape == FEtapeEcrite && seconde == FSecondeEcrite) return;
    const std::string texte = faites > 0 && FLignes ? StatutAffiche(faites) : FStatut;
    if (etape == FEtapeEcrite && texte == FDerniereLigne) return;
    FEtapeEcrite = etape;
    FSecondeEcrite = seconde;
    if (FLignes) FLignesEcrites = faites;
    EcritLigne(texte);
}

void ConsoleView::EcritLigne(const std::string& texte) {
    FDerniereLigne = texte;
    const int max = std::max(FTotal.iMaximum, 1);
    FErr << "[" << std::clamp(FTotal.iPosition * 100 / max, 0, 100) << " %] " << texte << "\n" << std::flush;
}

void ConsoleView::TermineLigne() {
    if (FLigneOuverte) FErr << "\n";
    FLigneOuverte = false;
}

// Called whenever the run pumps. A Ctrl+C becomes the run's own cancel question, asked on a fresh
// line, and the progress line is drawn again afterwards.
void ConsoleView::TraiteEvenements() {
    if (PrendInterruption()) {
        TermineLigne();
        DemandeAnnulation(FCtx, *this);
        Redessine();
    }
}

// When no terminal opens, the answer is empty. Callers take an empty answer as no for a
// confirmation and as the first entry for the classification.
std::string ConsoleView::Question(const std::string& prompt) {
    const auto terminal = platform::Terminal::Open();
    if (!terminal) return {};
    terminal->Write(prompt);
    std::string answer;
    char c = 0;
    while (terminal->ReadByte(c) && c != '\n') answer += c;
    return answer;
}

int ConsoleView::MsgConfirmation(const TexteDialogue& d) {
    TermineLigne();
    const bool repondu = FOptions.bYes || !FInteractive;
    if (!(repondu && FOptions.bQuiet)) FErr << d.sInstruction << "\n" << d.sContenu << "\n";
    if (repondu) return idYes;   // a Ctrl+C on an unattended run means "cancel"
    const std::string a = Question("(o/n) ");
    // 'o' or 'y', in either case, means yes. Anything else, empty included, means no.
    return (!a.empty() && (a[0] == 'o' || a[0] == 'O' || a[0] == 'y' || a[0] == 'Y')) ? idYes : idNo;
}

void ConsoleView::MsgErreur(const TexteDialogue& d) {
    TermineLigne();
    FErr << "mny2fvd : Erreur : ";
    if (!d.sInstruction.empty()) FErr << d.sInstruction << "\n";
    const std::string contenu = FOptions.bVerbose ? d.sContenu : SansDetailTechnique(d.sContenu);
    if (!contenu.empty()) FErr << contenu << "\n";
}

// "Fichier illisible\n(erreur du moteur)" gives "Fichier illisible" followed by the --verbose
// hint. A text made only of parenthesised lines, or with none, comes back unchanged.
std::string SansDetailTechnique(const std::string& texte) {
    // A French cause comes first; the engine's own text follows it on a line of its own, in
    // parentheses. Without a cause, the technical text is all there is to show.
    std::string cause, detail;
    for (size_t debut = 0; debut <= texte.size();) {
        const size_t fin = std::min(texte.find('\n', debut), texte.size());
        const std::string ligne = texte.substr(debut, fin - debut);
        const bool technique = ligne.size() >= 2 && ligne.front() == '(' && ligne.back() == ')';
        (technique ? detail : cause) += (technique ? detail : cause).empty() ? ligne : "\n" + ligne;
        debut = fin + 1;
    }
    if (detail.empty() || cause.empty()) return texte;
    return cause + "\n(--verbose donne le détail technique)";
}

void ConsoleView::AfficheErreurAppli(const std::string& sSource, const std::string& sRoutine, int iCode,
                                     const std::string& sMessage) {
    TermineLigne();
    char when[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local = platform::LocalTime(now);
    std::strftime(when, sizeof when, "%d/%m/%Y %H:%M:%S", &local);
    FErr << "\nErreur de l'application\n"
         << sSource << "/" << sRoutine << "/" << iCode << "\n"
         << when << "\n\n"
         << sMessage << "\n\n";
}

// Returns the index of the chosen classification, or -1 for none. An explicit --classification
// wins and is compared without regard to case. "none", or an unknown name after the choices are
// listed, gives -1. Otherwise --yes or no terminal takes index 0.
int ConsoleView::ChoisitClassification(const std::vector<Classification>& list) {
    if (FOptions.sClassification) {
        const std::string& wanted = *FOptions.sClassification;
        if (strcasecmp(wanted.c_str(), "none") == 0) return -1;
        for (size_t i = 0; i < list.size(); ++i) {
            if (strcasecmp(list[i].szFull.c_str(), wanted.c_str()) == 0) return static_cast<int>(i);
        }
        TermineLigne();
        FErr << "Classification complémentaire introuvable : " << wanted << " ; aucune n'est reprise. Proposées :";
        for (const auto& c : list) FErr << " « " << c.szFull << " »";
        FErr << "\n";
        return -1;
    }
    if (FOptions.bYes || !FInteractive) return 0;   // the dialog's own default: the first entry
    TermineLigne();
    FErr << "Choix de la classification complémentaire\n";
    for (size_t i = 0; i < list.size(); ++i) FErr << "  " << i + 1 << ". " << list[i].szFull << "\n";
    FErr << "  0. Ne pas récupérer la classification complémentaire\n";
    const std::string a = Question("Classification à reprendre [1] : ");
    if (a.empty()) return 0;
    // The menu counts from 1, so n - 1 is the index. 0, text that is not a number, or a number out
    // of range gives -1, no classification.
    const int n = std::atoi(a.c_str());
    return (n >= 1 && n <= static_cast<int>(list.size())) ? n - 1 : -1;
}

}  // namespace fvd

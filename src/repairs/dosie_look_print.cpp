// Preview and print of the contract's dossier on its template, page by
// page, from the lines as stored.
#include "repairs/dosie_look.h"

#include "common/dbfailure.h"
#include "common/recordstep.h"
#include "platform/print/printer.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/messages.h"
#include "register/fiscorastate.h"
#include "repairs/dosie_look_lines.h"
#include "repairs/dosietemplate.h"

#include <algorithm>

using namespace dosielook;

// Every repair-row field of the template page is set to a single blank: all 15 rows of each of the
// seven bases. A page started after a full one therefore shows no lines left from it. When the
// registry gives no page, nothing is changed.
void Dosie_look::ClearDossierTemplate()
{
    PageModel* page = state_.templates().fill(kDosie);
    if (!page)
        return;
    for (const QString& base : dosieRowBases())
        for (int row = 0; row < kDosieRows; ++row)
            page->setField(dosieRowField(base, row), kBlank);
}

// The main window's trimmed Number is compared with the number the window was loaded for. Only on
// a mismatch is the user told, asked to close and reopen the dossier.
bool Dosie_look::sameContract()
{
    if (mainContractNumber(state_) == contract_)
        return true;
    state_.messages().inform(QStringLiteral("Главният прозорец показва друг договор. "
                                            "Затворете досието и го отворете отново."));
    return false;
}

void Dosie_look::Preview_Click()
{
    showOrPrint(false);
}

void Dosie_look::Prints_Click()
{
    showOrPrint(true);
}

// All the contract's stored lines are read first, with their values; a failed read shows the
// file's failure and leaves the window untouched. The line in the boxes is also read before any
// page goes out. After the pages the window is redrawn from that earlier read, not read again.
void Dosie_look::showOrPrint(bool print)
{
    if (!lines_)
        return;
    const ReadResult<QVector<StoredLine>> read = contractLines(*lines_, contract_, true);
    if (read.failed()) {
        showFailure(state_.messages(), *lines_);
        return;
    }
    const QVector<StoredLine>& lines = read.value();
    // A new entry gives way to the line shown before it, read before the
    // pages go out: nothing is read after them.
    const bool showsLine = !lines.isEmpty() && DossierLineCount > 0;
    const int position = std::clamp(DossierPosition, 1, std::max(1, DossierLineCount));
    View view;
    if (showsLine) {
        RecordStep step(*lines_, state_.messages());
        // When the shown line cannot be read, nothing is previewed or printed and the window is
        // not redrawn.
        if (!readView(*lines_, DossierLineNumbers, position, view)) {
            step.fail();
            return;
        }
    }
    // With no stored lines, or with another contract now in the main window, no page is made, but
    // the window is still redrawn below.
    if (!lines.isEmpty() && sameContract()) {
        TemplateRegistry& templates = state_.templates();
        // The pages of one printed dossier go out as one print job.
        Printer& printer = templates.printer();
        if (print)
            printer.startDocument(kDosie);
        // Every filled page gets the head from the main window's boxes. The field "Model" is read
        // from the box named "model".
        auto fillHead = [this](PageModel& page) {
            for (const char* name : {"Number_EKA", "Number_FP", "Ime_Firma", "Ime_Obekt", "Data_Fisk"})
                page.setField(QLatin1String(name), state_.mainWindowText(QLatin1String(name)));
            page.setField(QStringLiteral("Model"), state_.mainWindowText(QStringLiteral("model")));
            page.setField(QStringLiteral("Dan_sl"), state_.mainWindowText(QStringLiteral("Dan_sl")));
        };
        // In preview, each full page is viewed before the loop goes on. In print, a failed page
        // shows the template's error text, if any, and stops the loop.
        auto finishPage = [&] {
            if (!print) {
                templates.previewPageAndWait(kDosie, state_.messages());
                return true;
            }
            QString error;
            if (templates.print(kDosie, &error))
                return true;
            if (!error.isEmpty())
                state_.messages().inform(error);
            return false;
        };

        ClearDossierTemplate();
        int row = 0;
        bool ok = true;
        // Lines fill rows 0 to 14, and a page is finished only when a further line arrives. For
        // example, 31 lines give pages of 15, 15 and 1, and exactly 15 lines give one page
        // finished after the loop.
        for (const StoredLine& line : lines) {
            if (row == kDosieRows) {
                if (!(ok = finishPage()))
                    break;
                ClearDossierTemplate();
                row = 0;
            }
            PageModel* page = templates.fill(kDosie);
            if (!page) {
                ok = false;
                break;
            }
            const QString* v = line.values;
            page->setField(dosieRowField(QStringLiteral("datain1"), row), v[Datain]);
            page->setField(dosieRowField(QStringLiteral("datain2"), row), v[Hourin]);
            page->setField(dosieRowField(QStringLiteral("remont1"), row), v[Remont]);
            page->setField(dosieRowField(QStringLiteral("dataend1"), row), v[Dataend]);
            page->setField(dosieRowField(QStringLiteral("dataend2"), row), v[Hourend]);
            page->setField(dosieRowField(QStringLiteral("dataout1"), row), v[Dataout]);
            page->setField(dosieRowField(QStringLiteral("dataout2"), row), v[Hourout]);
            fillHead(*page);
            ++row;
        }
        // The last page, whether partial or full, is finished here: printed like the others, or
        // shown with preview instead of the waiting preview used for earlier pages.
        if (ok && row > 0) {
            if (print) {
                ok = finishPage();
            } else {
                templates.preview(kDosie);
            }
        }
        QString error;
        // The print job is closed even after a failed page. Its error is told only when every page
        // went out, since a failed page already told its own.
        if (print && !printer.endDocument(&error) && ok)
            state_.messages().inform(error);
    }
    // With no line to show, the boxes go back to a new entry.
    if (showsLine) {
        drawView(position, view);
    } else {
        DossierLineSelected = false;
        ShowDossierWindow();
    }
}

#pragma once

#include "common/procedures.h"

#include <QString>
#include <QtGlobal>

#include <array>

class Messages;

// The money block of a VAT invoice, computed in whole stotinki: quantities are
// whole numbers, prices and values whole stotinki, so no binary fraction ever
// decides a stotinka.
constexpr int InvoiceLines = 9;

// The largest quantity, price (in stotinki) or line value the invoice holds;
// nine such lines with their VAT still fit in 64 bits.
constexpr qint64 InvoiceAmountLimit = 100'000'000'000'000'000;

// A whole number as the pattern "0" writes it.
QString wholeAmountText(qint64 units);
// Stotinki as the pattern "0.00" writes them, with "," ("37,50").
QString stotinkiText(qint64 stotinki);
// The VAT of a net sum: a fifth, to the nearest stotinka (never a half).
qint64 vatOfNet(qint64 netStotinki);

// The boxes and labels of the money block as texts, read from a window and
// written back into it.
struct InvoiceAmounts {
    std::array<QString, InvoiceLines> kol;  // quantities (rewritten as whole numbers)
    std::array<QString, InvoiceLines> edpr; // unit prices (rewritten with two decimals)
    std::array<QString, InvoiceLines> st;   // line values
    QString neto, dds, alll;                // net sum, VAT, total
    QString slov;                           // total in words
};

// Recomputes the line values, totals and words (in the invoice's currency)
// with the messages of the program's amount reading ("Грешнa цифра." once per
// failed reading, "Голяма сума." for a total too large for words). True when
// no reading failed and the total has its words.
bool recalcInvoiceAmounts(Messages& messages, InvoiceAmounts& amounts, Currency currency);

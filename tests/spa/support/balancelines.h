#pragma once

// The lines of a balance report as the grid shows them, compared to a small
// tolerance: one text column that names the line, then the three sums.

#include "platform/db/dataset.h"

#include <QString>

#include <ostream>
#include <vector>

namespace spatest {

struct BalanceLine
{
    QString label;
    double value = 0;
    double payment = 0;
    double balance = 0;
};

bool operator==(const BalanceLine &a, const BalanceLine &b);
void PrintTo(const BalanceLine &l, std::ostream *os);

// Every line of `lines` in view order, labelled by its `labelField`.
std::vector<BalanceLine> balanceLines(const db::MemDataset &lines, const char *labelField);

// The labels alone, in view order.
std::vector<QString> balanceLabels(const db::MemDataset &lines, const char *labelField);

} // namespace spatest

#pragma once

#include <QJsonArray>
#include <QString>
#include <vector>

#include "store/harvest_batch.h"

namespace tarvik::cli {

// What a person must look at, as one text ("iznos na cekanju: ...; praznine: izvestaji 5-7")
// and as --json's `attention` list of objects with `code` and `text`.
QString attentionText(const std::vector<RunAttention>& attention);
QJsonArray attentionJson(const std::vector<RunAttention>& attention);

}  // namespace tarvik::cli

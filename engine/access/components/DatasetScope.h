// A dataset open for the length of a scope: opened by the constructor; on every way out a
// pending insert or edit is cancelled (never posted half-filled) and the dataset closed.
#pragma once

#include "engine/access/components/Dataset.h"

namespace fvd {

class DatasetScope {
public:
    explicit DatasetScope(TFVDDataSet& dataSet) : FDataSet(dataSet) { FDataSet.Open(); }
    ~DatasetScope() {
        try {
            FDataSet.Cancel();
            FDataSet.Close();
        } catch (...) {
        }
    }
    DatasetScope(const DatasetScope&) = delete;
    DatasetScope& operator=(const DatasetScope&) = delete;

private:
    TFVDDataSet& FDataSet;
};

}  // namespace fvd

// Scope guards for routines that walk a dataset: the data-aware controls
// stay quiet, or the dataset returns to its record, however the walk ends.
#pragma once

#include "platform/db/DataSet.h"

namespace vantor {

class TControlsDisabled {
public:
  explicit TControlsDisabled(TDataSet* ds) : ds_(ds) { ds_->DisableControls(); }
  ~TControlsDisabled() { ds_->EnableControls(); }
  TControlsDisabled(const TControlsDisabled&) = delete;
  TControlsDisabled& operator=(const TControlsDisabled&) = delete;

private:
  TDataSet* ds_;
};

// Back to the bookmarked record, when it still exists.
class TPositionKept {
public:
  explicit TPositionKept(TDataSet* ds) : ds_(ds), mark_(ds->GetBookmark()) {}
  ~TPositionKept() {
    if (ds_->BookmarkValid(mark_)) ds_->GotoBookmark(mark_);
  }
  TPositionKept(const TPositionKept&) = delete;
  TPositionKept& operator=(const TPositionKept&) = delete;

private:
  TDataSet* ds_;
  TBookmark mark_;
};

}  // namespace vantor

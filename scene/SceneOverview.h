#pragma once

#include "scene/FrameBuffer.h"
#include "scene/SceneSummary.h"

#include <span>
#include <vector>

namespace scene {

// The column summary of a scene, kept current as the scene changes. It keeps
// a copy of the scene as it was last shown, so that a change is found by
// comparing and only the columns it reaches are summarised again, unless the
// span changes with it.
class SceneOverview final {
public:
    // What showing a change did to the overview.
    struct Change {
        ColumnRange columns;   // the columns whose summary is new
        bool rescaled = false; // the span or the number of columns changed: every column is new
    };

    explicit SceneOverview(int columns); // of an empty scene

    Change Show(const FrameBuffer &scene);
    // Only this second of the scene changed, to these frames.
    Change ShowSecond(int second, std::span<const FrameRecord, SlotsPerSecond> frames);
    Change SetColumns(int columns);
    // The span reaches at least this second, as if it were in use; 0 for no
    // such second.
    Change SetReach(int second);

    const OverviewScale &Scale() const { return scale_; }
    const std::vector<OverviewColumn> &Columns() const { return columns_; }

private:
    // The frames of seconds firstSecond to lastSecond may have just changed.
    Change Summarize(int firstSecond, int lastSecond);
    // Summarises every column again when the span is no longer the one due.
    bool Rescale();

    FrameBuffer scene_;
    int lastSecondInUse_ = 0;
    int reach_ = 0;
    OverviewScale scale_;
    std::vector<OverviewColumn> columns_;
};

} // namespace scene

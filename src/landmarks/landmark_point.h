// One landmark point of a face, tagged with its region and place in it.
//
// Points are in pixels of the analysed image, origin top-left, y downwards.
// The liveness analysis matches points across frames by (region, indexInRegion).
//
//   for (const LandmarkPoint& p : LandmarkGeometry::extractLandmarkPoints(*face.landmarks, face.imageSize))
//       if (p.region == LandmarkRegion::nose) noseXs.push_back(p.point.x);
#pragma once

#include "landmarks/landmark_region.h"
#include "platform/imaging/image_coordinates.h"

namespace orvanta {

struct LandmarkPoint {
    PixelPoint point;
    LandmarkRegion region;
    int indexInRegion = 0;    // 0-based position in the region's point list
};

}  // namespace orvanta

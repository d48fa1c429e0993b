// SPDX-License-Identifier: MIT
#include "model/eclipse.h"

#include "numeric/numeric.h"

namespace torvel {

using num::at;
using num::store;
using num::widen;

namespace {

// The places a fault can be reported from in the error line.
enum Statement : int {
  kInside = 2201,
  kChordProduct = 2202,
  kChordSquare = 2203,
  kHalfChord = 2204,
  kChordAngle1 = 2205,
  kChordAngle2 = 2206,
  kSegmentArea1 = 2207,
  kSegmentArea2 = 2208,
  kChordPlace = 2209,
  kChordBetween = 2210,
  kChordBeyond = 2211,
  kReceivedLight = 2212,
};

// The angle the common chord subtends at the centre of a disc of radius r, for the half
// chord h. When h reaches the radius (exactly, or just beyond it through rounding) the chord
// passes through the centre, and the angle is a half turn.
float chordAngle(Ext h, Ext r, Ext pi) {
  const Ext leg = num::sq(r) - num::sq(h);
  if (leg <= 0) return store(pi);
  return store(num::atan(h / num::root(leg)) * 2);
}

}  // namespace

void computeEclipse(const SystemParameters& p, ModelState& m) {
  const Ext r1 = widen(p.radius1);
  const Ext r2 = widen(p.radius2);
  const Ext d = widen(m.projectedDistance);
  // The star behind is star 2 when it is farther; at equal depths star 1 counts as behind.
  const bool star2Behind = m.position2.z < m.position1.z;

  if (!(r1 - r2 <= d)) {
    // Star 2's disc lies wholly inside star 1's.
    m.eclipseCase = EclipseCase::inside;
    at(kInside);
    if (star2Behind) {
      m.visibleArea2 = 0;
    } else {
      m.visibleArea1 = store(widen(m.visibleArea1) - widen(m.visibleArea2));
    }
  } else if (r2 + r1 <= d) {
    m.eclipseCase = EclipseCase::apart;
  } else {
    // Partial overlap: first H = (d h)^2, which only rounding can make negative, close to
    // where the outlines touch; then there is no chord to form and the step plots nothing.
    at(kChordProduct);
    m.halfChord = store(num::sq(r2) * num::sq(r1));
    at(kChordSquare);
    m.halfChord =
        store(widen(m.halfChord) - num::sq((num::sq(d) - num::sq(r1)) - num::sq(r2)) * 0.25);
    if (m.halfChord < 0) {
      m.lightComputed = false;
      return;
    }
    at(kHalfChord);
    m.halfChord = store(num::root(num::div(widen(m.halfChord), num::sq(d))));
    const Ext h = widen(m.halfChord);

    at(kChordAngle1);
    m.chordAngle1 = chordAngle(h, r1, widen(p.pi));
    at(kChordAngle2);
    m.chordAngle2 = chordAngle(h, r2, widen(p.pi));

    const Ext a1 = widen(m.chordAngle1);
    const Ext a2 = widen(m.chordAngle2);
    at(kSegmentArea1);
    m.segmentArea1 = store(num::sq(r1) * 0.5 * (a1 - num::sin(a1)));
    at(kSegmentArea2);
    m.segmentArea2 = store(num::sq(r2) * 0.5 * (a2 - num::sin(a2)));
    const Ext s1 = widen(m.segmentArea1);
    const Ext s2 = widen(m.segmentArea2);

    at(kChordPlace);
    if (num::root(num::sq(r1) - num::sq(r2)) <= d) {
      // The chord lies between the two centres: the overlap is S1 + S2.
      m.eclipseCase = EclipseCase::chordOutside;
      at(kChordBetween);
      if (star2Behind) {
        m.visibleArea2 = store((widen(m.visibleArea2) - s1) - s2);
      } else {
        m.visibleArea1 = store((widen(m.visibleArea1) - s1) - s2);
      }
    } else {
      // The chord lies beyond star 2's centre: more than half of star 2 covers star 1.
      m.eclipseCase = EclipseCase::chordBeyond;
      at(kChordBeyond);
      if (star2Behind) {
        m.visibleArea2 = store(s2 - s1);
      } else {
        m.visibleArea1 = store(((widen(m.visibleArea1) - widen(m.visibleArea2)) + s2) - s1);
      }
    }
  }

  at(kReceivedLight);
  m.receivedLight = store(widen(m.visibleArea2) * widen(p.luminosity2) +
                          widen(m.visibleArea1) * widen(p.luminosity1));
  m.lightComputed = true;
}

}  // namespace torvel

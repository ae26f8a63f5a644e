#pragma once
// The fixed noise pattern that dithers RGB32F pixels packed into RG11B10F.
namespace Orvanel {

// Entry (row, column) lies at row x 16 + column.
extern const float combinedDither[16 * 16][4];

}  // namespace Orvanel

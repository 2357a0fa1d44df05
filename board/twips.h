#pragma once

#include <QRect>

#include <cmath>

// Every position and size of the game is in twips: 1/1440 inch, 15 to a
// device-independent pixel. Pixels appear only where something is drawn.
namespace twips {

inline constexpr int PerPixel = 15;

inline float fromPixels(double pixels)
{
    return float(pixels * PerPixel);
}

inline double toPixelsF(double value)
{
    return value / PerPixel;
}

inline int toPixels(double value)
{
    return int(std::lround(value / PerPixel));
}

// A control's size is whole pixels, as the window system keeps it; this
// keeps every step of the grid a whole number of twips, so positions built
// from it stay exact in single precision.
inline float snapToPixel(double value)
{
    return float(std::lround(value / PerPixel) * PerPixel);
}

// A rectangle given in twips, in whole pixels, each side rounded on its own.
inline QRect toPixelRect(double left, double top, double width, double height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

// The integer division of the screen arithmetic: round the value to a whole
// number (ties to even), then halve it dropping the fraction toward zero.
// -101 gives -50.
inline long long halfRoundedTowardZero(double value)
{
    const long long whole = (long long)std::nearbyint(value);
    return whole / 2;
}

} // namespace twips

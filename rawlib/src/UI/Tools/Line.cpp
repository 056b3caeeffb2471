/*
 * Writes a line's equation, from its three coefficients, to debug output.
 */
#include "UI/Tools/Line.h"

#include <QDebug>

QDebug operator<<(QDebug stream, const Line& line)
{
    stream << "Line(" << line.a << "x  +  " << line.b << "y  =  " << line.c << ")";
    return stream;
}

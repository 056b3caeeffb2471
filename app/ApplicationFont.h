#pragma once
// The windows' font: the forms of the correction window were laid out for Open Sans at 12 pixels.
// Every program that shows the window takes it, or its captions are cut off in the wider
// fallback face.

// Adds the compiled-in face (or finds the system's) and makes it the application's font; false,
// with the font unchanged, when neither is there.
bool useWindowFont();

#pragma once

#include "InstrumentInfo.h"

namespace vorlen {

// The sequence generator as the front panel sees it: built for COM1 and COM2.
inline constexpr InstrumentInfo kInstrument{
    .name = "Vorlen",
    .about = {.objectName = "Form2",
              .caption = "O Programie ...",
              .versionLine = "v 2.1.27.02.05.qz",
              .notice = "Wszelkie prawa zastrzeżone.",
              .freeCaption = "Wolne",
              .clientSize = {351, 191},
              .bevelLeft = 16,
              .bevelRight = 337},
    .helpClientSize = {392, 305},
    .windowIcon = ":/icons/vorlen/app.png",
};

} // namespace vorlen

#pragma once

#include "InstrumentInfo.h"

namespace pulmark {

// The square-wave generator as the front panel sees it: built for COM1 and COM2.
inline constexpr InstrumentInfo kInstrument{
    .name = "Pulmark",
    .about = {.objectName = "Form3",
              .caption = "O Programie...",
              .versionLine = "v 2.2.27.02.05.qz",
              .notice = "Wszelkie prawa zastrzeżone.",
              .freeCaption = "Wolne:",
              .clientSize = {349, 190}},
    .helpClientSize = {392, 305},
    .windowIcon = ":/icons/pulmark/app.png",
};

} // namespace pulmark

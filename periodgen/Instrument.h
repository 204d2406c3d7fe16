#pragma once

#include "InstrumentInfo.h"

namespace lunnick {

// The long-period generator as the front panel sees it: built for COM1 only, whose port opens with
// DTR low (the start-up raises it with the resting levels).
inline constexpr InstrumentInfo kInstrument{
    .name = "Lunnick",
    .about = {.objectName = "Form3",
              .caption = "O Programie...",
              .versionLine = "v 2.1.27.02.05.qz",
              .notice = "Wszelkie prawa zastrzeżone.",
              .freeCaption = "Wolne:",
              .clientSize = {349, 192}},
    .helpClientSize = {388, 285},
    .windowIcon = ":/icons/lunnick/app.png",
    .dtrOnOpen = false,
};

} // namespace lunnick

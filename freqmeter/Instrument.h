#pragma once

#include "InstrumentInfo.h"

namespace brenlo {

// The frequency meter as the front panel sees it: built for COM1 and COM2.
inline constexpr InstrumentInfo kInstrument{
    .name = "Brenlo",
    .about = {.objectName = "Form3",
              .caption = "O Programie...",
              .versionLine = "v 2.1.27.02.05.qz",
              .notice = "Wszelkie prawa zastrzeżone.",
              .freeCaption = "Wolne:",
              .clientSize = {349, 190}},
    .helpClientSize = {392, 249},
    .windowIcon = ":/icons/brenlo/app.png",
};

} // namespace brenlo

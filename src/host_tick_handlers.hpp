#pragma once

class ChromyxCars;

// Puts the plugin's handler of the host's frame on the host event: the key chords, then the
// colour pass if the worker asked for one. The first handler on the event is what hooks the
// host's frame; the worker learns whether the host's frames reach it.
void RegisterHostTickHandlers(ChromyxCars& cars);

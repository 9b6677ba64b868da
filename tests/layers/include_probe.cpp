// Built by the layer checks (cmake/Layers.cmake) once per probe, as part of one layer's library,
// including the one header the probe names.
#include ORVANE_PROBE_HEADER

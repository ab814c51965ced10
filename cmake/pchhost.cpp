// Compiled only to make the precompiled header the libraries share.

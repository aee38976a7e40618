// Keeping state.dat current while the game runs, for systems that may end
// it without a shutdown (a browser tab is closed or reloaded at any time).
// The loop calls it after every pass; where the shutdown always saves it
// does nothing (state_keeper_none.cpp), in the browser it saves whenever the
// five bytes differ from those last saved or loaded
// (platform/web/state_keeper_web.cpp).
#pragma once

void keepStateSaved(bool fullScreen, bool highRes);

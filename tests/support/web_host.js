// The page's host object as the test programs see it under Node: every mode
// is taken, frames, palettes and sounds go nowhere, and the keys are the
// ones the tests set by hand. A test that looks at the calls replaces
// Module.host with one of its own.
Module["host"] = {
  setMode: function () { return 1; },
  setPalette: function () {},
  present: function () {},
  copyKeys: function () {},
  loadSample: function () { return -1; },
  playSample: function () {},
  stopSample: function () {},
  saveFile: function () { return 1; },
  gameEnded: function () {},
  message: function (text) { err(UTF8ToString(text)); },
};

// Runs before the game's main may start: state.dat lives in the browser's
// IndexedDB, mounted as the game's current directory and read in first.
// The game writes it through a temporary file and a rename, then syncs the
// directory, which stores the whole directory in one IndexedDB transaction.
Module["preRun"] = [].concat(Module["preRun"] || []);
Module["preRun"].push(function () {
  FS.mkdir("/save");
  FS.mount(IDBFS, {}, "/save");
  FS.chdir("/save");
  addRunDependency("vorhalt-saved-state");
  FS.syncfs(true, function (error) {
    if (error)
      err("vorhalt: the saved state cannot be read (" + error + "); the game starts without it");
    removeRunDependency("vorhalt-saved-state");
  });
});

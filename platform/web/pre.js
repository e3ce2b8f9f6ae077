// Runs inside knotwork-web.js before the game starts: the command line from the
// page's address, the player's data folder kept in IndexedDB, the trace and
// the log collected for whoever drives the page, and the loading screen.
//
// Address parameters (all optional):
//   arg=VALUE     one command-line argument; repeat for more (arg=--seed&arg=7)
//   script=TEXT   a play script (the headless game's commands, one a line)
//   trace=1       the trace goes to Module.kwTrace (one JSON line an entry)
var KW_DATA_DIR = '/data';

(function () {
  var query = new URLSearchParams((typeof location !== 'undefined' && location.search) || '');
  var args = ['--resources', '/resources', '--data-dir', KW_DATA_DIR];
  query.getAll('arg').forEach(function (a) { args.push(a); });
  var script = query.get('script');
  if (script !== null) args.push('--script', '/tmp/play.txt');
  if (query.get('trace') === '1') args.push('--trace', '-');
  Module['arguments'] = args;

  Module.kwTrace = [];
  Module.kwLog = [];
  Module.kwExitStatus = null;
  Module['print'] = function (text) { Module.kwTrace.push(text); };
  Module['printErr'] = function (text) { Module.kwLog.push(text); console.log(text); };

  // The data folder lives in IndexedDB: read it back before the game starts,
  // write it out while it runs and when the page goes away.
  var syncing = null, again = false;
  function flush() {
    if (syncing) { again = true; return syncing; }
    syncing = new Promise(function (resolve) {
      FS.syncfs(false, function (err) {
        if (err) console.warn('saving the player\'s data failed: ' + err);
        syncing = null;
        resolve(!err);
        if (again) { again = false; flush(); }
      });
    });
    return syncing;
  }
  Module.kwFlush = flush;

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    if (script !== null) FS.writeFile('/tmp/play.txt', script);
    FS.mkdir(KW_DATA_DIR);
    FS.mount(IDBFS, {}, KW_DATA_DIR);
    addRunDependency('kw-data');
    FS.syncfs(true, function (err) {
      if (err) console.warn('the player\'s saved data could not be read: ' + err);
      removeRunDependency('kw-data');
    });
  });
  Module['postRun'] = Module['postRun'] || [];
  Module['postRun'].push(function () {
    // The preferences store writes at the end of a frame that changed it;
    // copying the folder to IndexedDB once a second keeps at most that much.
    setInterval(flush, 1000);
    addEventListener('pagehide', flush);
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') flush();
    });
  });

  var firstFrame = Module.onFirstFrame;
  Module.onFirstFrame = function () {
    Module.kwFirstFrameMs = performance.now();
    if (firstFrame) firstFrame();
  };
  var gameExit = Module.onGameExit;
  Module.onGameExit = function (status) {
    Module.kwExitStatus = status;
    flush();
    if (gameExit) gameExit(status);
  };
})();

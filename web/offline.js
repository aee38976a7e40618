// Keeps the site for play without a network through the service worker
// (sw.js). A page never mixes the files of two builds: a newer build the
// worker fetched on an earlier visit takes over while this page is still at
// its start prompt, and the page starts again from it.

// `atPrompt()` tells whether the page may still start again (the game has
// not started).
export function keepOffline(atPrompt) {
  const sw = navigator.serviceWorker;
  if (!sw || !/^https?:$/.test(location.protocol)) return;
  // A page the worker did not serve (the first visit) came from the network
  // whole: the worker taking it over later changes nothing it loaded.
  const served = !!sw.controller;
  sw.addEventListener('controllerchange', () => {
    if (served && atPrompt()) location.reload();
  });
  // A worker waiting while another serves the page is a new build.
  sw.getRegistration().then((r) => {
    if (r && r.waiting && served && atPrompt()) r.waiting.postMessage('take-over');
  }).catch(() => {});
  // Registering, and looking for a new build for the next visit, once the
  // page has loaded: Chromium puts both off while a page loads anyway.
  const register = () => sw.register('sw.js', { updateViaCache: 'none' })
    .then((r) => served && r.update())
    .catch(() => {
      // No worker (a private window, storage refused, a host's frame that
      // forbids it; offline the update fails): the page plays on as it is.
    });
  const later = () => setTimeout(register, 1000);
  if (document.readyState === 'complete') later();
  else window.addEventListener('load', later, { once: true });
}

// Opens web, mail and phone links in the user's default applications instead of inside the
// window. Handlers that already cancelled the click keep it.
(function () {
  'use strict';
  const bridge = window.__QUORIL__;
  if (!bridge) return;
  const EXTERNAL = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const anchor = e.composedPath().find((el) => el instanceof HTMLAnchorElement);
    if (!anchor || !anchor.getAttribute('href')) return;
    if (anchor.target !== '_blank' && !e.ctrlKey && !e.shiftKey) return;
    let url;
    try {
      url = new URL(anchor.href);
    } catch {
      return;
    }
    if (!EXTERNAL.includes(url.protocol)) return;
    e.preventDefault();
    bridge.invoke('plugin:opener|open_url', { url: url.href }).catch((err) => console.error(err));
  });
})();

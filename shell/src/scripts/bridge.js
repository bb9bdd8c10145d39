// The page's only way into the shell. Defined once per page at document start, in the top
// frame of the app's own origin only; the per-launch token keeps frames of other origins,
// which can reach the message handler too, out.
(function () {
  'use strict';
  const ORIGIN = @ORIGIN@;
  const TOKEN = @TOKEN@;
  if (window.top !== window || window.location.origin !== ORIGIN) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quoril;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const listeners = new Map();

  function invoke(cmd, args) {
    if (typeof cmd !== 'string') return Promise.reject('command name must be a string');
    const message = { token: TOKEN, cmd, args: args === undefined ? {} : args };
    return post(message).then(
      (reply) => (reply === undefined || reply === null ? null : JSON.parse(reply)),
      (err) => {
        throw err && err.message !== undefined ? err.message : String(err);
      },
    );
  }

  async function listen(event, callback) {
    if (typeof callback !== 'function') throw 'listener must be a function';
    const id = await invoke('plugin:event|listen', { event });
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, callback);
    let active = true;
    return () => {
      if (!active) return;
      active = false;
      listeners.get(event).delete(id);
      invoke('plugin:event|unlisten', { event, id }).catch(() => {});
    };
  }

  // A close request waits for every listener; any of them may cancel it with preventDefault().
  async function offerClose(callbacks, payload) {
    let prevented = false;
    const ev = {
      event: 'close-requested',
      payload,
      preventDefault: () => {
        prevented = true;
      },
      isPreventDefault: () => prevented,
    };
    for (const cb of callbacks) {
      try {
        await cb(ev);
      } catch (err) {
        console.error(err);
      }
    }
    if (!prevented) await invoke('plugin:window|close', { force: true });
  }

  function dispatch(event, payload) {
    const callbacks = [...(listeners.get(event) || new Map()).values()];
    if (event === 'close-requested') return offerClose(callbacks, payload);
    for (const cb of callbacks) {
      try {
        cb({ event, payload });
      } catch (err) {
        console.error(err);
      }
    }
  }

  // Title bars drawn by the page mark their empty area with this attribute; pressing there
  // moves the window and a double click toggles maximization, like a system title bar.
  window.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    if (!e.target.hasAttribute('data-desktop-drag-region')) return;
    e.preventDefault();
    const op = e.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
    invoke('plugin:window|' + op).catch(() => {});
  });

  // The shell resizes a frameless window from the page's outermost 5 pixels; show it.
  const EDGE_CURSORS = { n: 'ns-resize', s: 'ns-resize', w: 'ew-resize', e: 'ew-resize',
    nw: 'nwse-resize', se: 'nwse-resize', ne: 'nesw-resize', sw: 'nesw-resize' };
  let edgeCursor = false;
  window.addEventListener('mousemove', (e) => {
    const b = 5;
    const v = e.clientY < b ? 'n' : e.clientY >= window.innerHeight - b ? 's' : '';
    const h = e.clientX < b ? 'w' : e.clientX >= window.innerWidth - b ? 'e' : '';
    const cursor = EDGE_CURSORS[v + h];
    if (cursor) document.documentElement.style.cursor = cursor;
    else if (edgeCursor) document.documentElement.style.cursor = '';
    edgeCursor = Boolean(cursor);
  }, { passive: true });

  const define = (name, value) =>
    Object.defineProperty(window, name, { value, writable: false, configurable: false });
  define('__QUORIL__', Object.freeze({ invoke, listen, _dispatch: dispatch }));
  define('__QUORIL_DESKTOP__', true);
})();

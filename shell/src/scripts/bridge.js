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
  // moves the window and a double click toggles maximization, like a system title bar. Areas
  // with the class app-drag move the window too, except on the controls inside them.
  const NO_DRAG = 'button, a, input, textarea, select, [role="button"], [role="tab"], .pointer, ' +
    '.n-button, .n-input, .n-base-icon, .n-icon, .n-tabs-tab';
  const dragOp = (target, detail) => {
    if (target.hasAttribute('data-desktop-drag-region'))
      return detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
    const area = target.closest('.app-drag');
    if (!area || detail !== 1) return null;
    const control = target.closest(NO_DRAG);
    return control && area.contains(control) ? null : 'start_dragging';
  };
  window.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    const op = dragOp(e.target, e.detail);
    if (!op) return;
    e.preventDefault();
    invoke('plugin:window|' + op).catch(() => {});
  });

  const define = (name, value) =>
    Object.defineProperty(window, name, { value, writable: false, configurable: false });
  define('__QUORIL__', Object.freeze({ invoke, listen, _dispatch: dispatch }));
  define('__QUORIL_DESKTOP__', true);
})();

// Without the messaging service's settings (its address and public key) signing in can only
// fail, and with a message that points away from the cause. Say what is missing and where the
// file goes. Runs once the page's settings.js has run.
(function () {
  'use strict';
  const PATH = @SETTINGS_PATH@;
  const settings = window.__QUORIL_SETTINGS__ || {};
  if (typeof settings.rsaPublicKey === 'string' && settings.rsaPublicKey.trim() !== '') return;
  const notice = document.createElement('div');
  notice.id = 'quoril-settings-notice';
  notice.setAttribute('role', 'alert');
  notice.textContent =
    '未配置服务地址，无法登录。请把服务的 settings.js 保存为 ' + PATH + '，然后重新打开本程序。';
  Object.assign(notice.style, {
    position: 'fixed',
    left: '0',
    right: '0',
    bottom: '0',
    zIndex: '2147483647',
    padding: '8px 12px',
    background: '#fff4e5',
    color: '#7a4100',
    borderTop: '1px solid #f0c36d',
    font: '13px/1.5 sans-serif',
    textAlign: 'center',
  });
  document.body.appendChild(notice);
})();

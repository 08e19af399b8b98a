// The login form in the browser's language; what went wrong is put in by the program itself.
'use strict';

(async () => {
  let texts = {};
  try {
    const answer = await fetch('/api/texts', { credentials: 'same-origin' });
    if (answer.ok) texts = await answer.json();
  } catch (e) {
    return; // the Russian the form holds stays
  }
  const T = (source) => (Object.prototype.hasOwnProperty.call(texts, source) ? texts[source] : source);
  for (const element of document.querySelectorAll('[data-text]'))
    element.textContent = T(element.dataset.text);
  document.title = T('Зоравек');
  if (texts['Войти'] && texts['Войти'] !== 'Войти') document.documentElement.lang = 'en';
})();
